/** The root address shows nothing; the root's redirect moves the page on. */
export function IndexPage() {
  return null;
}
