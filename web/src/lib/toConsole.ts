/** What a failure says in the console; an event (a picture or file that failed) by its kind and target. */
const described = (failure: unknown) =>
  failure instanceof Event ? `${failure.type} event on ${(failure.target as Node | null)?.nodeName ?? "an unknown target"}` : failure;

/** Writes a failure that no caller waits for to the web view's console. */
export const toConsole = (failure: unknown) => console.error(described(failure));
