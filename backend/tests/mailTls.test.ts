// Mail goes out over TLS or not at all: an SMTP server (or anyone between) that does not offer
// STARTTLS gets no code in plain text, and the caller hears that the mail failed.
import { createServer, type Server } from 'node:net';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { goodPassword, newEmail, startServer, type TestServer } from './serverHarness';

let smtp: Server;
let server: TestServer;
const received: string[] = [];

beforeAll(async () => {
  // A plain SMTP server that never offers STARTTLS, as one whose offer was stripped.
  smtp = createServer((socket) => {
    socket.write('220 mail.test ESMTP\r\n');
    socket.on('data', (chunk) => {
      for (const line of chunk.toString('latin1').split('\r\n').filter(Boolean)) {
        received.push(line);
        if (/^(EHLO|HELO)/i.test(line)) socket.write('250-mail.test\r\n250 AUTH PLAIN\r\n');
        else if (/^QUIT/i.test(line)) socket.end('221 bye\r\n');
        else if (/^DATA/i.test(line)) socket.write('354 go on\r\n');
        else socket.write('250 ok\r\n');
      }
    });
  });
  await new Promise<void>((done) => smtp.listen(0, '127.0.0.1', done));
  const address = smtp.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  server = await startServer({
    env: {
      TENVRA_SERVER_SMTP_URL: `smtp://127.0.0.1:${port}`,
      TENVRA_SERVER_SMTP_USER: 'mailer',
      TENVRA_SERVER_SMTP_PASSWORD: 'smtp-secret',
    },
  });
});
afterAll(async () => {
  await server?.stop();
  await new Promise((done) => smtp?.close(done));
});

it('sends no recovery code and no SMTP password to a server without STARTTLS', async () => {
  const email = newEmail();
  const signUp = await server.client().auth.signUp({ email, password: goodPassword });
  expect(signUp.error).toBeNull();
  const res = await fetch(`${server.url}/auth/v1/recover`, {
    method: 'POST',
    headers: { apikey: server.anonKey, 'content-type': 'application/json' },
    body: JSON.stringify({ email }),
  });
  expect(res.status).toBe(500);
  expect(received.some((line) => /^(AUTH|MAIL FROM|DATA)/i.test(line))).toBe(false);
  expect(received.join('\n')).not.toContain(Buffer.from('smtp-secret').toString('base64').slice(0, 8));
});
