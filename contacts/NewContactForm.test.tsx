import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { NewContactForm } from './NewContactForm';

function setup() {
  const onClose = vi.fn();
  const onCreate = vi.fn();
  const user = userEvent.setup();
  render(<NewContactForm onClose={onClose} onCreate={onCreate} />);
  return { user, onClose, onCreate };
}

describe('NewContactForm', () => {
  it('starts focused on the name and keeps the button disabled for a blank name', async () => {
    const { user, onCreate } = setup();
    const name = screen.getByLabelText('姓名 *');
    expect(name).toHaveFocus();
    await user.type(name, '   {Enter}');
    expect(screen.getByRole('button', { name: '创建' })).toBeDisabled();
    expect(onCreate).not.toHaveBeenCalled();
  });

  it('passes every field trimmed, empty ones as empty text, and closes at once', async () => {
    const { user, onCreate, onClose } = setup();
    await user.type(screen.getByLabelText('姓名 *'), '  王小明 ');
    await user.type(screen.getByLabelText('职位'), ' 经理 ');
    await user.click(screen.getByRole('button', { name: '创建' }));
    expect(onCreate).toHaveBeenCalledWith({ name: '王小明', company: '', role: '经理', phone: '' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('submits with Enter in any field', async () => {
    const { user, onCreate } = setup();
    await user.type(screen.getByLabelText('姓名 *'), 'Ann');
    await user.type(screen.getByLabelText('电话'), '138{Enter}');
    expect(onCreate).toHaveBeenCalledWith({ name: 'Ann', company: '', role: '', phone: '138' });
  });

  it('does not submit on the Enter that confirms an input-method candidate', () => {
    const { onCreate } = setup();
    const name = screen.getByLabelText('姓名 *');
    fireEvent.change(name, { target: { value: 'wang' } });
    fireEvent.keyDown(name, { key: 'Enter', isComposing: true });
    expect(onCreate).not.toHaveBeenCalled();
  });

  it('closes without creating on Escape, on the backdrop, but not on a press inside the card', async () => {
    const { user, onClose, onCreate } = setup();
    await user.type(screen.getByLabelText('公司'), 'Acme{Escape}');
    expect(onClose).toHaveBeenCalledTimes(1);

    await user.click(screen.getByText('建好后点开可补充生日/喜好/备注等'));
    expect(onClose).toHaveBeenCalledTimes(1);
    await user.click(screen.getByRole('dialog').parentElement!);
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(onCreate).not.toHaveBeenCalled();
  });
});
