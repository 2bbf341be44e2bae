export const repoRoot: string;
export const appBinary: string;
export const serverBinary: string;
