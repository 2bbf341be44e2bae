import { useState, type KeyboardEvent } from 'react';
import { ModalCard } from './ModalCard';
import './NewContactForm.css';

export interface NewContactInput {
  name: string;
  company: string;
  role: string;
  phone: string;
}

export interface NewContactFormProps {
  onClose: () => void;
  onCreate: (input: NewContactInput) => void;
}

export function NewContactForm({ onClose, onCreate }: NewContactFormProps) {
  const [name, setName] = useState('');
  const [company, setCompany] = useState('');
  const [role, setRole] = useState('');
  const [phone, setPhone] = useState('');
  const ready = name.trim() !== '';

  const submit = () => {
    if (!ready) return;
    onCreate({ name: name.trim(), company: company.trim(), role: role.trim(), phone: phone.trim() });
    onClose();
  };

  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      // Enter that confirms an input-method candidate is not a submit.
      if (e.nativeEvent.isComposing) return;
      e.preventDefault();
      submit();
    } else if (e.key === 'Escape') {
      onClose();
    }
  };

  return (
    <ModalCard title="新建联系人" maxWidth={384} onClose={onClose}>
      <div className="nc-fields">
        <label className="mc-label">
          姓名 *
          <input
            className="mc-input"
            placeholder="必填"
            autoFocus
            value={name}
            onChange={(e) => setName(e.target.value)}
            onKeyDown={onKey}
          />
        </label>
        <div className="nc-row">
          <label className="mc-label">
            公司
            <input
              className="mc-input"
              placeholder="选填"
              value={company}
              onChange={(e) => setCompany(e.target.value)}
              onKeyDown={onKey}
            />
          </label>
          <label className="mc-label">
            职位
            <input
              className="mc-input"
              placeholder="选填"
              value={role}
              onChange={(e) => setRole(e.target.value)}
              onKeyDown={onKey}
            />
          </label>
        </div>
        <label className="mc-label">
          电话
          <input
            className="mc-input"
            placeholder="选填"
            value={phone}
            onChange={(e) => setPhone(e.target.value)}
            onKeyDown={onKey}
          />
        </label>
      </div>
      <button type="button" className="mc-gold nc-submit" disabled={!ready} onClick={submit}>
        创建
      </button>
      <p className="nc-hint">建好后点开可补充生日/喜好/备注等</p>
    </ModalCard>
  );
}
