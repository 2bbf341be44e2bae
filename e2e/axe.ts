// axe-core injected into the real app's page, reporting the critical and serious findings.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { AppSession } from './harness';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

export interface AxeFinding {
  rule: string;
  impact: string;
  help: string;
  targets: string[];
}

/** Runs axe on the whole page as it is now; gives every critical or serious finding. */
export async function axeFindings(app: AppSession): Promise<AxeFinding[]> {
  const present = await app.execute(() => typeof (window as unknown as { axe?: unknown }).axe !== 'undefined');
  // Sent as the script itself: the page's own policy allows no eval.
  if (!present) await app.execute(`${axeSource};\nreturn true;`);
  return app.executeAsync((done: (findings: AxeFinding[]) => void) => {
    const axe = (window as unknown as { axe: { run(ctx: unknown, opts: unknown): Promise<AxeResults> } }).axe;
    type AxeResults = {
      violations: { id: string; impact: string | null; help: string; nodes: { target: unknown[] }[] }[];
    };
    axe
      .run(document, { resultTypes: ['violations'] })
      .then((results) =>
        done(
          results.violations
            .filter((v) => v.impact === 'critical' || v.impact === 'serious')
            .map((v) => ({
              rule: v.id,
              impact: v.impact ?? '',
              help: v.help,
              targets: v.nodes.slice(0, 5).map((n) => n.target.join(' ')),
            })),
        ),
      )
      .catch((e: Error) => done([{ rule: 'axe-failed', impact: 'critical', help: e.message, targets: [] }]));
  });
}
