import { invoke } from "../bridge";

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenOptions {
  filters?: FileFilter[];
  multiple?: boolean;
  directory?: boolean;
  title?: string;
}

/** Asks the user for a file; resolves with its path, or null when the dialog was cancelled. */
export const open = ({ filters = [], multiple = false, directory = false, title }: OpenOptions = {}) =>
  invoke<string | null>("dialog.open", { filters, multiple, directory, ...(title === undefined ? {} : { title }) });
