/** A value of each JSON type but an object, named for the test titles. */
export const NOT_OBJECTS: [string, unknown][] = [
  ["null", null],
  ["a number", 7],
  ["a text", "texte"],
  ["an array", [1, "a"]],
  ["a boolean", true],
];
