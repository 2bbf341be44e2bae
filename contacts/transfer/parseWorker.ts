// Reads the cards of a vCard file off the window's thread: ten thousand cards take a few
// seconds of script in the app's web view, and the window keeps drawing and answering meanwhile.
import { readCard, splitCards } from './vcard';
import type { ImportedContact, SkippedEntry } from './draft';
import type { ParseReply } from './parseOffThread';

const post = (reply: ParseReply) => (self as unknown as Worker).postMessage(reply);

self.onmessage = (event: MessageEvent<string>) => {
  try {
    const cards = splitCards(event.data);
    const contacts: ImportedContact[] = [];
    const skipped: SkippedEntry[] = [];
    for (let i = 0; i < cards.length; i++) {
      readCard(cards[i], skipped, contacts);
      if (i % 500 === 499) post({ kind: 'progress', done: i + 1, total: cards.length });
    }
    // As JSON text: cloning ten thousand drafts as objects took longer in the app's engine.
    post({ kind: 'done', json: JSON.stringify({ contacts, skipped }) });
  } catch (error) {
    post({ kind: 'refused', message: error instanceof Error ? error.message : String(error) });
  }
};
