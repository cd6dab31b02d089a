/** Reloads the document, which starts the page again. */
export const reloadPage = () => window.location.reload();
