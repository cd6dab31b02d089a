import { format } from "node:util";
import { afterAll, afterEach } from "vitest";

// React reports what it finds wrong ("Warning: ...") on the console; each such report fails the
// test during which it came. Listed before the other setup files, so the check runs after their
// clean-up, which unmounts what the test rendered.
const warnings: string[] = [];

for (const level of ["error", "warn"] as const) {
  const write = console[level].bind(console);
  console[level] = (...args: unknown[]) => {
    const text = format(...args);
    if (text.startsWith("Warning: ")) warnings.push(text.split("\n")[0]);
    write(...args);
  };
}

function failOnWarnings() {
  if (warnings.length === 0) return;
  const found = warnings.splice(0);
  throw new Error(`React warned ${found.length} time(s):\n${found.join("\n")}`);
}

afterEach(failOnWarnings);
afterAll(failOnWarnings);
