import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { ImportChange } from '../../shell/transferHandlers';
import { contact as makeContact } from '../../test/fixtures';
import { ImportDialog } from './ImportDialog';

// A file of a phone-book program in GB18030: 名字,电话号,微信 / 张三,13800000000,zs / ,,only-wechat
const gbBytes = Uint8Array.from([
  0xc3,
  0xfb,
  0xd7,
  0xd6,
  0x2c,
  0xb5,
  0xe7,
  0xbb,
  0xb0,
  0xba,
  0xc5,
  0x2c,
  0xce,
  0xa2,
  0xd0,
  0xc5,
  0x0a,
  0xd5,
  0xc5,
  0xc8,
  0xfd,
  0x2c,
  ...new TextEncoder().encode('13800000000,zs\n,,only-wechat\n'),
]);

function setup(file: File, onImport = vi.fn(async (_change: ImportChange) => true)) {
  const onDone = vi.fn();
  const user = userEvent.setup();
  render(
    <ImportDialog
      file={file}
      contacts={[makeContact({ id: 'x', name: '李四', phone: '13900000000' })]}
      categories={[]}
      reminders={{}}
      ownerId="me"
      onImport={onImport}
      onDone={onDone}
      onClose={vi.fn()}
    />,
  );
  return { user, onImport, onDone };
}

describe('ImportDialog', () => {
  it('asks for the columns of an unknown table, then previews and imports what the mapping gives', async () => {
    const { user, onImport, onDone } = setup(new File([gbBytes], '通讯录.csv'));
    const nameColumn = await screen.findByLabelText('“名字”对应的字段');
    // "名字" is guessed as the name; "电话号" is not known and has to be chosen.
    expect(nameColumn).toHaveValue('name');
    expect(screen.getByLabelText('“电话号”对应的字段')).toHaveValue('');
    await user.selectOptions(screen.getByLabelText('“电话号”对应的字段'), 'phone');
    await user.click(screen.getByRole('button', { name: '下一步' }));

    expect(await screen.findByTestId('import-add-count')).toHaveTextContent('将添加 1 位联系人');
    expect(screen.getByText(/通讯录\.csv（CSV，GB18030）/)).toBeInTheDocument();
    expect(screen.getByTestId('import-skip-count')).toHaveTextContent('跳过 1 条');
    await user.click(screen.getByRole('button', { name: '确认导入' }));

    await waitFor(() => expect(onDone).toHaveBeenCalled());
    const change = onImport.mock.calls[0][0];
    expect(change.added.map((c) => [c.name, c.phone, c.user_id])).toEqual([['张三', '13800000000', 'me']]);
  });

  it('names the card of a broken file and offers nothing to confirm', async () => {
    const { onImport } = setup(new File(['BEGIN:VCARD\nFN:甲\n'], 'broken.vcf'));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      '无法导入：第 1 张名片（第 1 行起）没有 END:VCARD，文件可能不完整。没有写入任何联系人。',
    );
    expect(screen.queryByRole('button', { name: '确认导入' })).toBeNull();
    expect(onImport).not.toHaveBeenCalled();
  });

  it('stays open with the preview when the store refuses the import', async () => {
    const file = new File(['BEGIN:VCARD\nFN:甲\nEND:VCARD\n'], 'a.vcf');
    const { user, onDone } = setup(
      file,
      vi.fn(async () => false),
    );
    await user.click(await screen.findByRole('button', { name: '确认导入' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('导入失败，未写入任何联系人。');
    expect(onDone).not.toHaveBeenCalled();
  });
});
