// The sign-up agreement: a check box with the terms and privacy links in its line.
import type { MouseEvent } from 'react';
import { useI18n } from '../i18n';
import { legalAddress, openLegalDocument, type LegalDocument } from './legalLinks';

function DocumentLink({ document, label }: { document: LegalDocument; label: string }) {
  const address = legalAddress(document);
  // A build without the address still reads correctly, just without a link.
  if (!address) return <span>{label}</span>;
  const open = (e: MouseEvent) => {
    e.preventDefault();
    openLegalDocument(address);
  };
  return (
    <a className="signin-doc-link" href={address} onClick={open}>
      {label}
    </a>
  );
}

export function AgreementLine({ agreed, onChange }: { agreed: boolean; onChange(agreed: boolean): void }) {
  const { t } = useI18n();
  return (
    <label className="signin-agree text-xs">
      <input type="checkbox" checked={agreed} onChange={(e) => onChange(e.target.checked)} />
      <span>
        {t('login.agreePre')}
        <DocumentLink document="terms" label={t('login.terms')} />
        {t('login.agreeAnd')}
        <DocumentLink document="privacy" label={t('login.privacy')} />
      </span>
    </label>
  );
}
