/** A short random identifier: up to nine base-36 digits of a random fraction. */
export const randomId = () => Math.random().toString(36).slice(2, 11);
