// WebCrypto primitives of end-to-end encryption: the passphrase key, the account salt and the
// envelope (base64 of nonce ‖ AES-GCM ciphertext with its tag). Works the same in the web view
// and in Node, which both expose `crypto.subtle`.
import { decodeBase64, encodeBase64 } from './base64';

const pbkdf2Iterations = 200_000;
const saltBytes = 16;
const nonceBytes = 12;
const tagBytes = 16;

const utf8 = new TextEncoder();
const utf8Strict = new TextDecoder('utf-8', { fatal: true });

/** Why an envelope did not open; the pull treats every such failure as "skip this row". */
export class EnvelopeError extends Error {
  override readonly name = 'EnvelopeError';
}

/** A new account salt: 16 random bytes as standard base64 with padding (24 characters). */
export function newSalt(): string {
  return encodeBase64(crypto.getRandomValues(new Uint8Array(saltBytes)));
}

/** PBKDF2-HMAC-SHA-256 of a UTF-8 password, as raw bits; the key derivation's own primitive. */
export async function pbkdf2Sha256(
  password: string,
  salt: Uint8Array,
  iterations: number,
  lengthBytes: number,
): Promise<Uint8Array> {
  const bits = await crypto.subtle.deriveBits(
    pbkdf2Params(salt, iterations),
    await importPassword(password),
    lengthBytes * 8,
  );
  return new Uint8Array(bits);
}

/**
 * The account key from the passphrase and the account salt as stored (base64 text).
 *
 * The salt is 16 random bytes that are merely stored as base64, so the bytes fed to PBKDF2 are the
 * decoded 16 bytes, not the 24 characters of their text form; the passphrase, by contrast, is text
 * and goes in as its UTF-8 bytes. Every client of an account must derive the same way, or none of
 * them could open the others' envelopes.
 *
 * The key never leaves WebCrypto: not extractable, good only for encrypting and decrypting.
 */
export async function deriveE2EEKey(passphrase: string, saltText: string): Promise<CryptoKey> {
  const salt = decodeBase64(saltText);
  if (salt === null || salt.length === 0) throw new Error('加密盐无效');
  return crypto.subtle.deriveKey(
    pbkdf2Params(salt, pbkdf2Iterations),
    await importPassword(passphrase),
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}

/** AES-GCM encryption with a 16-byte tag appended to the ciphertext. */
export async function aesGcmEncrypt(
  key: CryptoKey,
  nonce: Uint8Array,
  plain: Uint8Array,
  additionalData?: Uint8Array,
): Promise<Uint8Array> {
  const params: AesGcmParams = { name: 'AES-GCM', iv: nonce as BufferSource, tagLength: tagBytes * 8 };
  if (additionalData) params.additionalData = additionalData as BufferSource;
  return new Uint8Array(await crypto.subtle.encrypt(params, key, plain as BufferSource));
}

/** AES-GCM decryption of ciphertext ‖ tag; fails when the tag does not verify. */
export async function aesGcmDecrypt(
  key: CryptoKey,
  nonce: Uint8Array,
  sealed: Uint8Array,
  additionalData?: Uint8Array,
): Promise<Uint8Array> {
  const params: AesGcmParams = { name: 'AES-GCM', iv: nonce as BufferSource, tagLength: tagBytes * 8 };
  if (additionalData) params.additionalData = additionalData as BufferSource;
  return new Uint8Array(await crypto.subtle.decrypt(params, key, sealed as BufferSource));
}

/** Seals bytes into an envelope text; a fresh random nonce unless one is given. */
export async function sealBytes(key: CryptoKey, plain: Uint8Array, nonce: Uint8Array = randomNonce()): Promise<string> {
  const sealed = await aesGcmEncrypt(key, nonce, plain);
  const out = new Uint8Array(nonce.length + sealed.length);
  out.set(nonce, 0);
  out.set(sealed, nonce.length);
  return encodeBase64(out);
}

/** The bytes inside an envelope text; fails with `EnvelopeError` when it is malformed or does not verify. */
export async function openBytes(key: CryptoKey, envelope: string): Promise<Uint8Array> {
  const bytes = decodeBase64(envelope);
  if (bytes === null || bytes.length < nonceBytes + tagBytes) throw new EnvelopeError('密文格式不对');
  try {
    return await aesGcmDecrypt(key, bytes.subarray(0, nonceBytes), bytes.subarray(nonceBytes));
  } catch {
    throw new EnvelopeError('密文无法解开（口令不对或内容已被改动）');
  }
}

/** Seals the UTF-8 JSON text of a value. */
export async function sealEnvelope(key: CryptoKey, value: unknown): Promise<string> {
  const json = JSON.stringify(value);
  if (json === undefined) throw new TypeError('cannot seal a value without a JSON form');
  return sealBytes(key, utf8.encode(json));
}

/** The value sealed in an envelope; fails when the tag does not verify or the content is not UTF-8 JSON. */
export async function openEnvelope(key: CryptoKey, envelope: string): Promise<unknown> {
  const plain = await openBytes(key, envelope);
  try {
    return JSON.parse(utf8Strict.decode(plain)) as unknown;
  } catch {
    throw new EnvelopeError('密文内容不是 JSON');
  }
}

function randomNonce(): Uint8Array {
  return crypto.getRandomValues(new Uint8Array(nonceBytes));
}

function importPassword(password: string): Promise<CryptoKey> {
  return crypto.subtle.importKey('raw', utf8.encode(password), 'PBKDF2', false, ['deriveBits', 'deriveKey']);
}

function pbkdf2Params(salt: Uint8Array, iterations: number): Pbkdf2Params {
  return { name: 'PBKDF2', hash: 'SHA-256', salt: salt as BufferSource, iterations };
}
