/** Writes a failure that no caller waits for to the web view's console. */
export const toConsole = (failure: unknown) => console.error(failure);
