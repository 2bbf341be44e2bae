// Which column of a CSV file holds which field: the exports of the common address books
// are recognised by their header, our own export too, and any other header is guessed
// from names in Chinese and English (the user can then correct the guess).
import { contactLabels as label } from '../../data/tables';
import { foldWidth } from './normalise';

export type FieldTarget =
  | 'name'
  | 'given'
  | 'family'
  | 'middle'
  | 'role'
  | 'company'
  | 'industry'
  | 'city'
  | 'phone'
  | 'email'
  | 'notes'
  | 'birthday'
  | 'categories'
  | 'tags'
  | 'preferences'
  | 'met_at'
  | 'reminder'
  | 'interactions'
  | 'last_contact'
  | 'strength';

/** One target (or none: the column is ignored) per column. */
export type ColumnMap = (FieldTarget | null)[];

export type CsvLayout = 'google' | 'outlook' | 'tenvra' | 'other';

/** The choices of the column-mapping step, in the order shown. */
export const targetLabels: Record<FieldTarget, string> = {
  name: label.name,
  given: '名',
  family: '姓',
  middle: '中间名',
  role: label.role,
  company: label.company,
  industry: label.industry,
  city: label.city,
  phone: label.phone,
  email: label.email,
  notes: label.notes,
  birthday: label.birthday,
  categories: '分类',
  tags: label.resource_tags,
  preferences: label.preferences,
  met_at: label.met_at,
  reminder: '提醒间隔（天）',
  interactions: label.interaction_count,
  last_contact: label.last_contact_at,
  strength: label.strength,
};

const ownColumns: FieldTarget[] = [
  'name',
  'role',
  'company',
  'industry',
  'city',
  'phone',
  'email',
  'birthday',
  'tags',
  'preferences',
  'met_at',
  'notes',
  'categories',
  'reminder',
  'interactions',
  'last_contact',
  'strength',
];

/** Our own CSV header, in column order (the export writes it, the import recognises it). */
export const ownHeader: [string, FieldTarget][] = ownColumns.map((t) => [targetLabels[t], t]);

const key = (h: string) =>
  foldWidth(h)
    .trim()
    .toLowerCase()
    .replace(/[\s_]+/g, ' ');

const google: [RegExp, FieldTarget][] = [
  [/^name$/, 'name'],
  [/^(first|given) name$/, 'given'],
  [/^(last|family) name$/, 'family'],
  [/^(middle|additional) name$/, 'middle'],
  [/^organization (1 - )?name$/, 'company'],
  [/^organization (1 - )?title$/, 'role'],
  [/^birthday$/, 'birthday'],
  [/^notes$/, 'notes'],
  [/^(labels|group membership)$/, 'categories'],
  [/^e-mail \d+ - value$/, 'email'],
  [/^phone \d+ - value$/, 'phone'],
  [/^address \d+ - city$/, 'city'],
];

const outlook: [RegExp, FieldTarget][] = [
  [/^first name$/, 'given'],
  [/^last name$/, 'family'],
  [/^middle name$/, 'middle'],
  [/^company$/, 'company'],
  [/^job title$/, 'role'],
  [/^(business|home|other) city$/, 'city'],
  [/^(mobile|business|home|primary|other|car|company main) phone( \d)?$/, 'phone'],
  [/^e-mail( \d)? address$/, 'email'],
  [/^birthday$/, 'birthday'],
  [/^notes$/, 'notes'],
  [/^categories$/, 'categories'],
];

const aliases: [FieldTarget, string[]][] = [
  ['name', ['姓名', '名字', '全名', '联系人', 'name', 'full name', 'fullname', 'display name']],
  ['given', ['名', 'first name', 'given name', 'firstname']],
  ['family', ['姓', 'last name', 'family name', 'surname', 'lastname']],
  ['role', ['职位', '职务', '头衔', 'title', 'job title', 'position', 'role']],
  ['company', ['公司', '单位', '组织', '公司名称', 'company', 'organization', 'organisation', 'org']],
  ['industry', ['行业', 'industry']],
  ['city', ['城市', '所在城市', 'city']],
  [
    'phone',
    [
      '电话',
      '手机',
      '手机号',
      '手机号码',
      '电话号码',
      '移动电话',
      '联系电话',
      'phone',
      'mobile',
      'tel',
      'telephone',
      'cell',
      'phone number',
    ],
  ],
  [
    'email',
    [
      '邮箱',
      '电子邮件',
      '电子邮箱',
      '电子邮件地址',
      '邮件',
      'email',
      'e-mail',
      'mail',
      'email address',
      'e-mail address',
    ],
  ],
  ['notes', ['备注', '说明', 'notes', 'note', 'comments', 'comment']],
  ['birthday', ['生日', '出生日期', 'birthday', 'birth date', 'dob']],
  ['categories', ['分类', '分组', '类别', '群组', 'category', 'categories', 'group', 'groups', 'labels']],
  ['tags', ['标签', 'tags', 'tag']],
  ['preferences', ['偏好', 'preferences']],
  ['met_at', ['认识于', 'met at']],
  ['reminder', ['提醒间隔（天）', '提醒间隔(天)', '提醒间隔']],
  ['interactions', ['互动次数']],
  ['last_contact', ['最近联系']],
  ['strength', ['强度']],
];
const aliasIndex = new Map<string, FieldTarget>(
  aliases.flatMap(([t, names]) => names.map((n) => [key(n), t] as const)),
);

function byRules(header: readonly string[], rules: [RegExp, FieldTarget][]): ColumnMap {
  return header.map((h) => rules.find(([re]) => re.test(key(h)))?.[1] ?? null);
}

export function detectLayout(header: readonly string[]): { layout: CsvLayout; map: ColumnMap } {
  const keys = header.map(key);
  if (keys.some((k) => /^(e-mail|phone) \d+ - value$/.test(k)))
    return { layout: 'google', map: byRules(header, google) };
  if (keys.includes('e-mail address') && (keys.includes('job title') || keys.includes('business phone'))) {
    return { layout: 'outlook', map: byRules(header, outlook) };
  }
  const own = ownHeader.map(([h]) => key(h));
  if (own.every((h) => keys.includes(h))) return { layout: 'tenvra', map: keys.map((k) => aliasIndex.get(k) ?? null) };
  return { layout: 'other', map: keys.map((k) => aliasIndex.get(k) ?? null) };
}

/** A mapping can make contacts only when some column says who the person is. */
export function mapIsUsable(map: ColumnMap): boolean {
  return map.some(
    (t) => t === 'name' || t === 'given' || t === 'family' || t === 'company' || t === 'phone' || t === 'email',
  );
}
