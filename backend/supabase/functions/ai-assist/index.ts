// The hosted ai-assist edge function (Deno). The contract lives in handler.ts; this file wires it
// to the project's auth, the allowance kept by public.tenvra_take_ai_call, and the settings:
//   TENVRA_AI_ENDPOINT  an OpenAI-compatible chat-completions URL
//   TENVRA_AI_KEY       its key, sent as the bearer token (optional for local model servers)
//   TENVRA_AI_MODEL     the model name
//   TENVRA_AI_DAILY_LIMIT  calls per user and day (default 50)
// set with `supabase secrets set`. SUPABASE_URL and the project keys are provided by the platform.
import { createClient } from 'npm:@supabase/supabase-js@2';
import prompts from '../_shared/ai-prompts.json' with { type: 'json' };
import { handleAiAssist, type PromptBook } from './handler.ts';

const env = (name: string) => Deno.env.get(name) ?? '';
const url = env('SUPABASE_URL');
const anonKey = env('SUPABASE_ANON_KEY');
const limitText = env('TENVRA_AI_DAILY_LIMIT');
const dailyLimit = /^\d+$/.test(limitText) ? Number(limitText) : 50;
const service = createClient(url, env('SUPABASE_SERVICE_ROLE_KEY'), { auth: { persistSession: false } });

Deno.serve((req: Request) =>
  handleAiAssist(req, {
    settings: {
      endpoint: env('TENVRA_AI_ENDPOINT'),
      key: env('TENVRA_AI_KEY'),
      model: env('TENVRA_AI_MODEL'),
      dailyLimit,
    },
    prompts: prompts as unknown as PromptBook,
    async userId(authorization) {
      const token = /^Bearer\s+(.+)$/i.exec(authorization ?? '')?.[1];
      if (!token) return null;
      // Asks the project's auth server, so a signed-out or revoked token is refused too.
      const asUser = createClient(url, anonKey, { auth: { persistSession: false } });
      const { data, error } = await asUser.auth.getUser(token);
      return error || !data.user ? null : data.user.id;
    },
    async takeCall(userId, limit) {
      const { data, error } = await service.rpc('tenvra_take_ai_call', { p_user: userId, p_limit: limit });
      if (error) throw new Error(`allowance check failed: ${error.message}`);
      return data === true;
    },
    fetch,
  }),
);
