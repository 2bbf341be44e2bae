import { describe, expect, it } from 'vitest';
import { parseCsv } from './csv';
import { csvToDrafts } from './csvImport';
import { detectLayout, mapIsUsable } from './csvLayouts';
import { decodeText } from './decodeText';
import { ImportFormatError } from './draft';

function importCsv(text: string) {
  const records = parseCsv(text);
  const { layout, map } = detectLayout(records[0].cells);
  return { layout, ...csvToDrafts(records, map) };
}

describe('parseCsv', () => {
  it.each([
    [
      'quoted separators, quotes and line breaks',
      'a,b\r\n"x, y","say ""hi""\r\nnext"\r\n',
      [
        ['a', 'b'],
        ['x, y', 'say "hi"\nnext'],
      ],
    ],
    [
      'blank lines and a last line without a break',
      'a,b\n\n1,2\n\n3,4',
      [
        ['a', 'b'],
        ['1', '2'],
        ['3', '4'],
      ],
    ],
    [
      'semicolons when the header uses them',
      'a;b\n"1;2";3\n',
      [
        ['a', 'b'],
        ['1;2', '3'],
      ],
    ],
    [
      'tabs when the header uses them',
      'a\tb\n1,5\t2\n',
      [
        ['a', 'b'],
        ['1,5', '2'],
      ],
    ],
    [
      'empty cells',
      'a,b,c\n,,x\n',
      [
        ['a', 'b', 'c'],
        ['', '', 'x'],
      ],
    ],
  ])('%s', (_t, text, rows) => {
    expect(parseCsv(text).map((r) => r.cells)).toEqual(rows);
  });

  it('numbers records by the line they start on, counting breaks inside quotes', () => {
    expect(parseCsv('h\n"a\nb"\nc\n').map((r) => r.line)).toEqual([1, 2, 4]);
  });

  it('refuses a quote that is never closed, naming its line', () => {
    expect(() => parseCsv('a,b\n1,2\n"open,3\n4,5\n')).toThrow(
      new ImportFormatError('第 3 行的引号没有闭合，文件可能不完整'),
    );
  });
});

describe('CSV layouts', () => {
  it('recognises a Google Contacts export: labels, several values in one cell, organisation', () => {
    const text = [
      'First Name,Middle Name,Last Name,Birthday,Notes,Labels,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value,Address 1 - City,Organization Name,Organization Title',
      '小明,,王,1990-01-02,老同学,* myContacts ::: 同学,* ,ming@example.com,Mobile,138 0000 0000 ::: 010-555,上海,星河,工程师',
    ].join('\n');
    const r = importCsv(text);
    expect(r.layout).toBe('google');
    expect(r.contacts[0]).toMatchObject({
      name: '王小明',
      birthday: '1990-01-02',
      email: 'ming@example.com',
      phone: '138 0000 0000',
      city: '上海',
      company: '星河',
      role: '工程师',
      categories: ['同学'],
      notes: '老同学\n其他电话：010-555',
    });
  });

  it('recognises an Outlook export: job title, mobile phone first, empty birthday 0/0/00', () => {
    const text = [
      'First Name,Middle Name,Last Name,Title,Company,Job Title,Business City,Business Phone,Mobile Phone,E-mail Address,Birthday,Notes,Categories',
      'Anna,,Berg,Ms.,Nordic AB,CEO,Stockholm,+46 8 123,+46 70 555,anna@nordic.se,0/0/00,,VIP;Partner',
      'Bo,,Ek,,,,,,,,5/3/1985,,',
    ].join('\r\n');
    const r = importCsv(text);
    expect(r.layout).toBe('outlook');
    expect(r.contacts[0]).toMatchObject({
      name: 'Anna Berg',
      company: 'Nordic AB',
      role: 'CEO',
      city: 'Stockholm',
      phone: '+46 70 555',
      email: 'anna@nordic.se',
      birthday: '',
      categories: ['VIP', 'Partner'],
    });
    expect(r.contacts[1]).toMatchObject({ name: 'Bo Ek', birthday: '1985-05-03' });
  });

  it('guesses Chinese headers of any other file and leaves unknown columns out', () => {
    const { layout, map } = detectLayout(['姓名', '手机', '单位', '微信', '备注']);
    expect(layout).toBe('other');
    expect(map).toEqual(['name', 'phone', 'company', null, 'notes']);
    expect(mapIsUsable(map)).toBe(true);
    expect(mapIsUsable(detectLayout(['微信', '爱好']).map)).toBe(false);
  });

  it('skips rows without a name, company, phone or e-mail, naming the line', () => {
    const r = importCsv('姓名,电话,备注\n张三,139,\n,,只有备注\n');
    expect(r.contacts.map((c) => c.name)).toEqual(['张三']);
    expect(r.skipped).toEqual([{ where: '第 3 行', reason: '没有姓名、公司、电话或邮箱' }]);
  });

  it.each([
    [
      'UTF-8 with a byte-order mark',
      Uint8Array.from([0xef, 0xbb, 0xbf, ...new TextEncoder().encode('姓名\n张三\n')]),
      'utf-8',
    ],
    ['UTF-8 without one', new TextEncoder().encode('姓名\n张三\n'), 'utf-8'],
    // 姓名\n张三\n in GB18030
    ['GB18030', Uint8Array.from([0xd0, 0xd5, 0xc3, 0xfb, 0x0a, 0xd5, 0xc5, 0xc8, 0xfd, 0x0a]), 'gb18030'],
  ])('reads %s', (_t, bytes, encoding) => {
    const decoded = decodeText(bytes);
    expect(decoded.encoding).toBe(encoding);
    expect(importCsv(decoded.text).contacts.map((c) => c.name)).toEqual(['张三']);
  });
});
