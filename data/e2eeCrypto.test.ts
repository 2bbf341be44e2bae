import { pbkdf2Sync } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { decodeBase64, encodeBase64 } from './base64';
import {
  EnvelopeError,
  aesGcmDecrypt,
  aesGcmEncrypt,
  deriveE2EEKey,
  newSalt,
  openBytes,
  openEnvelope,
  pbkdf2Sha256,
  sealBytes,
  sealEnvelope,
} from './e2eeCrypto';

const hex = (text: string) => Uint8Array.from(text.match(/../g) ?? [], (b) => parseInt(b, 16));
const toHex = (bytes: Uint8Array) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
const rawKey = (bytes: Uint8Array) =>
  crypto.subtle.importKey('raw', bytes as BufferSource, 'AES-GCM', false, ['encrypt', 'decrypt']);
const randomKey = () => rawKey(crypto.getRandomValues(new Uint8Array(32)));

describe('PBKDF2-HMAC-SHA-256', () => {
  // RFC 7914 section 11, and the widely published SHA-256 counterparts of RFC 6070's cases.
  it.each([
    [
      'passwd',
      'salt',
      1,
      64,
      '55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783',
    ],
    [
      'Password',
      'NaCl',
      80000,
      64,
      '4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d',
    ],
    ['password', 'salt', 1, 32, '120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b'],
    ['password', 'salt', 2, 32, 'ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43'],
    ['password', 'salt', 4096, 32, 'c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a'],
  ])('P=%j S=%j c=%i dkLen=%i', async (password, salt, iterations, length, expected) => {
    expect(toHex(await pbkdf2Sha256(password, new TextEncoder().encode(salt), iterations, length))).toBe(expected);
  });
});

describe('AES-256-GCM, the GCM specification test cases 13–16 (96-bit IVs)', () => {
  const zeroKey = '00'.repeat(32);
  const key = 'feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308';
  const iv = 'cafebabefacedbaddecaf888';
  const plain =
    'd9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255';
  const cipher =
    '522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad';
  const cases = [
    { n: 13, k: zeroKey, iv: '00'.repeat(12), p: '', a: '', c: '', t: '530f8afbc74536b9a963b4f1c4cb738b' },
    {
      n: 14,
      k: zeroKey,
      iv: '00'.repeat(12),
      p: '00'.repeat(16),
      a: '',
      c: 'cea7403d4d606b6e074ec5d3baf39d18',
      t: 'd0d1c8a799996bf0265b98b5d48ab919',
    },
    { n: 15, k: key, iv, p: plain, a: '', c: cipher, t: 'b094dac5d93471bdec1a502270e3cc6c' },
    {
      n: 16,
      k: key,
      iv,
      p: plain.slice(0, 120),
      a: 'feedfacedeadbeeffeedfacedeadbeefabaddad2',
      c: cipher.slice(0, 120),
      t: '76fc6ece0f4e1768cddf8853bb2d551b',
    },
  ];

  it.each(cases)('test case $n encrypts to C ‖ T and decrypts back', async ({ k, iv, p, a, c, t }) => {
    const aesKey = await rawKey(hex(k));
    const aad = a ? hex(a) : undefined;
    expect(toHex(await aesGcmEncrypt(aesKey, hex(iv), hex(p), aad))).toBe(c + t);
    expect(toHex(await aesGcmDecrypt(aesKey, hex(iv), hex(c + t), aad))).toBe(p);
  });

  it.each(cases.filter((tc) => !tc.a))(
    'test case $n as an envelope: nonce first, tag last, no additional data',
    async ({ k, iv, p, c, t }) => {
      const aesKey = await rawKey(hex(k));
      const envelope = encodeBase64(hex(iv + c + t));
      expect(await sealBytes(aesKey, hex(p), hex(iv))).toBe(envelope);
      expect(toHex(await openBytes(aesKey, envelope))).toBe(p);
    },
  );

  it('refuses test case 16 when its additional data is left out, as envelopes carry none', async () => {
    const { k, iv, c, t } = cases[3];
    await expect(openBytes(await rawKey(hex(k)), encodeBase64(hex(iv + c + t)))).rejects.toBeInstanceOf(EnvelopeError);
  });
});

describe('deriveE2EEKey', () => {
  it('feeds the decoded salt bytes and the UTF-8 passphrase to 200 000 rounds of PBKDF2-SHA-256', async () => {
    const salt = newSalt();
    const passphrase = '我的口令 correct horse';
    // An independent derivation of the expected raw key, imported to check that both keys agree.
    const expected = await rawKey(
      pbkdf2Sync(Buffer.from(passphrase, 'utf8'), Buffer.from(salt, 'base64'), 200_000, 32, 'sha256'),
    );
    const derived = await deriveE2EEKey(passphrase, salt);
    expect(await openEnvelope(expected, await sealEnvelope(derived, 'x'))).toBe('x');
    expect(await openEnvelope(derived, await sealEnvelope(expected, 'y'))).toBe('y');
  });

  it('makes a key that stays inside WebCrypto and only encrypts and decrypts', async () => {
    const key = await deriveE2EEKey('passphrase', newSalt());
    expect(key.extractable).toBe(false);
    expect([...key.usages].sort()).toEqual(['decrypt', 'encrypt']);
    expect(key.algorithm).toMatchObject({ name: 'AES-GCM', length: 256 });
  });

  it.each(['', 'not base64!', 'AAAA AAAA', 'AAA'])('refuses the salt text %j', async (salt) => {
    await expect(deriveE2EEKey('passphrase', salt)).rejects.toThrow('加密盐无效');
  });
});

describe('base64', () => {
  it('encodes and decodes every length like the standard codec', () => {
    for (let length = 0; length < 70; length++) {
      const bytes = crypto.getRandomValues(new Uint8Array(length));
      const text = Buffer.from(bytes).toString('base64');
      expect(encodeBase64(bytes)).toBe(text);
      expect(decodeBase64(text)).toEqual(bytes);
    }
  });

  it.each(['Zg', 'Zg=', 'Zh==', 'Zm9=', 'Zm 9v', 'Zm9v\n', '=Zm9', 'Zg==Zm9v', 'Zm9v====', 'Zm-v', 'Zm_v', 'Zm9é'])(
    'refuses %j',
    (text) => {
      expect(decodeBase64(text)).toBeNull();
    },
  );
});

describe('newSalt', () => {
  it('is 16 fresh random bytes as 24 characters of padded base64', () => {
    const salts = new Set(Array.from({ length: 20 }, newSalt));
    expect(salts.size).toBe(20);
    for (const salt of salts) {
      expect(salt).toMatch(/^[A-Za-z0-9+/]{22}==$/);
      expect(decodeBase64(salt)).toHaveLength(16);
    }
  });
});

describe('envelopes', () => {
  it('round-trips JSON values with a fresh nonce each time', async () => {
    const key = await randomKey();
    const value = { name: '张三', notes: 'likes "tea"\n🍵', city: null };
    const [a, b] = [await sealEnvelope(key, value), await sealEnvelope(key, value)];
    expect(a).not.toBe(b);
    expect(decodeBase64(a)?.subarray(0, 12)).not.toEqual(decodeBase64(b)?.subarray(0, 12));
    expect(await openEnvelope(key, a)).toEqual(value);
    expect(await openEnvelope(key, b)).toEqual(value);
    for (const v of ['tenvra-e2ee-v1', '', 0, null, [1, 'two']])
      expect(await openEnvelope(key, await sealEnvelope(key, v))).toEqual(v);
  });

  it('refuses an envelope whose last character is changed in any way', async () => {
    const key = await randomKey();
    // 12 + 5 + 16 = 33 bytes: no padding; 12 + 4 + 16 = 32 bytes: the last data character has spare bits.
    for (const value of ['a"b', 'ab']) {
      const envelope = await sealEnvelope(key, value);
      const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=';
      const lastData = envelope.replace(/=+$/, '').length - 1;
      for (const at of new Set([envelope.length - 1, lastData])) {
        for (const ch of alphabet) {
          if (ch === envelope[at]) continue;
          const altered = envelope.slice(0, at) + ch + envelope.slice(at + 1);
          await expect(openEnvelope(key, altered), `${at}:${ch}`).rejects.toBeInstanceOf(EnvelopeError);
        }
      }
    }
  });

  it('refuses a changed last byte, a wrong key, non-JSON content and malformed text', async () => {
    const key = await randomKey();
    const envelope = await sealEnvelope(key, { name: 'x' });
    const bytes = decodeBase64(envelope)!;
    bytes[bytes.length - 1] ^= 1;
    const notJson = await sealBytes(key, new TextEncoder().encode('{name: x}'));
    const notUtf8 = await sealBytes(key, Uint8Array.of(0x22, 0xff, 0x22));
    const cases: [string, CryptoKey, string, string][] = [
      ['changed last byte', key, encodeBase64(bytes), '密文无法解开'],
      ['wrong key', await randomKey(), envelope, '密文无法解开'],
      ['not JSON', key, notJson, '密文内容不是 JSON'],
      ['not UTF-8', key, notUtf8, '密文内容不是 JSON'],
      ['too short', key, encodeBase64(new Uint8Array(27)), '密文格式不对'],
      ['not base64', key, envelope.slice(0, -4) + '!!!!', '密文格式不对'],
      ['whitespace', key, envelope.slice(0, 8) + '\n' + envelope.slice(8), '密文格式不对'],
      ['empty', key, '', '密文格式不对'],
    ];
    for (const [label, k, text, message] of cases) {
      await expect(openEnvelope(k, text), label).rejects.toThrow(message);
    }
  });
});
