import type { Contact } from '../../data/records';

export const sampleStamp: string;
export function sampleContactId(i: number): string;

/** A contact as a plain object type, so it passes where rows are taken as records. */
export type SampleContact = { [K in keyof Contact]: Contact[K] };

export function sampleContact(
  i: number,
  owner: string,
  options?: { id?: string; categoryId?: string | null },
): SampleContact;
