import { invoke } from "../bridge";

export interface Memory {
  total: number;
  available: number;
  used: number;
}

export const memory = () => invoke<Memory>("sysinfo.memory");
