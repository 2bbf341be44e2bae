import { describe, expect, it } from 'vitest';
import { decodeText } from './decodeText';
import { ImportFormatError } from './draft';
import { parseVcards } from './vcard';

const crlf = (lines: string[]) => lines.join('\r\n');

describe('parseVcards', () => {
  const cases: { title: string; text: string; expect: Record<string, unknown> }[] = [
    {
      title: '3.0 with folded lines, escapes, ADR city, categories and a birthday',
      text: crlf([
        'BEGIN:VCARD',
        'VERSION:3.0',
        'N:王;小明;;;',
        'FN:王小明',
        'ORG:星河科技;研发部',
        'TITLE:产品经理',
        'TEL;TYPE=WORK:010-1234',
        'TEL;TYPE=CELL,PREF:138 0013 8000',
        'EMAIL;TYPE=INTERNET:ming@example.com',
        'ADR;TYPE=WORK:;;朝阳路 1 号;北京;;100000;中国',
        'BDAY:1985-05-03',
        'NOTE:第一行\\n第二行\\, 带逗号',
        ' 接在后面',
        'CATEGORIES:客户,朋友',
        'X-ANDROID-CUSTOM:vnd.android;1',
        'END:VCARD',
      ]),
      expect: {
        name: '王小明',
        company: '星河科技 研发部',
        role: '产品经理',
        phone: '138 0013 8000',
        email: 'ming@example.com',
        city: '北京',
        birthday: '1985-05-03',
        notes: '第一行\n第二行, 带逗号接在后面\n其他电话：010-1234',
        categories: ['客户', '朋友'],
      },
    },
    {
      title: '2.1 with QUOTED-PRINTABLE in UTF-8 and soft line breaks, bare types',
      text: crlf([
        'BEGIN:VCARD',
        'VERSION:2.1',
        'N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0;=E4=B8=89;;;',
        'NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=E5=A4=87=E6=B3=A8=',
        '=E4=B8=80',
        'TEL;CELL:13900000000',
        'END:VCARD',
      ]),
      expect: { name: '张三', notes: '备注一', phone: '13900000000' },
    },
    {
      title: '2.1 QUOTED-PRINTABLE in GB2312 (old phone exports), photo data on bare lines',
      text: crlf([
        'BEGIN:VCARD',
        'VERSION:2.1',
        'FN;CHARSET=GB2312;QUOTED-PRINTABLE:=D5=C5=C8=FD',
        'PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ',
        'AAAABBBB',
        '',
        'TEL;HOME;VOICE:+86 139-0000-0001',
        'END:VCARD',
      ]),
      expect: { name: '张三', phone: '+86 139-0000-0001' },
    },
    {
      title: '4.0 with a year-less birthday, a tel: URI, grouped properties and params in quotes',
      text: crlf([
        'BEGIN:VCARD',
        'VERSION:4.0',
        'FN:Anna Berg',
        'item1.EMAIL;TYPE="work,pref":anna@example.org',
        'TEL;VALUE=uri;TYPE="voice,cell":tel:+49-30-1234567',
        'BDAY:--0503',
        'END:VCARD',
      ]),
      expect: { name: 'Anna Berg', email: 'anna@example.org', phone: '+49-30-1234567', birthday: '5月3日' },
    },
    {
      title: 'N only (no FN): a Latin name is given name first; a card with only a company takes it as name',
      text: crlf(['BEGIN:VCARD', 'VERSION:3.0', 'N:Berg;Anna;;;', 'END:VCARD']),
      expect: { name: 'Anna Berg' },
    },
  ];
  it.each(cases)('$title', ({ text, expect: fields }) => {
    const { contacts, skipped } = parseVcards(text);
    expect(skipped).toEqual([]);
    expect(contacts).toHaveLength(1);
    expect(contacts[0]).toMatchObject(fields);
  });

  it('reads many cards and skips the empty one and the one with an unreadable line, naming them', () => {
    const text = crlf([
      'BEGIN:VCARD',
      'VERSION:3.0',
      'FN:甲',
      'END:VCARD',
      'BEGIN:VCARD',
      'VERSION:3.0',
      'X-EMPTY:1',
      'END:VCARD',
      'BEGIN:VCARD',
      'VERSION:3.0',
      'FN:丙',
      'this line has no colon',
      'END:VCARD',
      'BEGIN:VCARD',
      'VERSION:3.0',
      'ORG:只有公司',
      'END:VCARD',
    ]);
    const { contacts, skipped } = parseVcards(text);
    expect(contacts.map((c) => c.name)).toEqual(['甲', '只有公司']);
    expect(skipped).toEqual([
      { where: '第 2 张名片', reason: '没有姓名、公司、电话或邮箱' },
      { where: '第 3 张名片', reason: '第 12 行无法读取' },
    ]);
  });

  it.each([
    [
      'a card left open',
      'BEGIN:VCARD\nFN:甲\nEND:VCARD\nBEGIN:VCARD\nFN:乙\n',
      '第 2 张名片（第 4 行起）没有 END:VCARD，文件可能不完整',
    ],
    [
      'a card opened inside another',
      'BEGIN:VCARD\nFN:甲\nBEGIN:VCARD\nFN:乙\nEND:VCARD',
      '第 1 张名片（第 1 行起）没有 END:VCARD，文件可能不完整',
    ],
    ['no cards at all', 'name,phone\n甲,1', '文件里没有名片（找不到 BEGIN:VCARD）'],
  ])('refuses %s with a message naming where', (_title, text, message) => {
    expect(() => parseVcards(text)).toThrow(new ImportFormatError(message));
  });

  it('reads a whole file saved in GB18030 without a charset parameter', () => {
    const bytes = Uint8Array.from([
      ...new TextEncoder().encode('BEGIN:VCARD\r\nVERSION:3.0\r\nFN:'),
      0xd5,
      0xc5,
      0xc8,
      0xfd, // 张三
      ...new TextEncoder().encode('\r\nEND:VCARD\r\n'),
    ]);
    const decoded = decodeText(bytes);
    expect(decoded.encoding).toBe('gb18030');
    expect(parseVcards(decoded.text).contacts[0].name).toBe('张三');
  });
});
