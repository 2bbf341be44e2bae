// The main shell: holds the in-memory copy of the owner's records, drives the data
// source, and hosts the sidebar, the current view, the dialogs and the toast line.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { CatColor, Contact } from '../data/records';
import { errorText } from '../data/errorText';
import { hostInvoke } from '../data/hostMarker';
import { prepareContactIndex } from './contactIndex';
import { readDeviceId } from './deviceId';
import { createChangeHandlers } from './handlers';
import { MainArea } from './MainArea';
import {
  CategoryManager,
  CommandPalette,
  ContactDetailPanel,
  NewContactForm,
  preloadViews,
  SignInScreen,
  SyncSettingsPanel,
} from './mounts';
import { whenIdleAfterFrames } from './deferred';
import { getBackend, type Session } from './services';
import { useDueReminders } from './reminders/useDueReminders';
import { Sidebar } from './Sidebar';
import { Toast } from './Toast';
import { createTransferHandlers } from './transferHandlers';
import { TransferLayer, useTransfer } from './TransferLayer';
import { usePaletteCommands } from './usePaletteCommands';
import { useShellData } from './useShellData';
import { useReminderMail } from './useReminderMail';
import { useShellSource } from './useShellSource';
import { type ShellView, useShortcuts } from './useShortcuts';
import { useSyncActions } from './useSyncActions';
import { useToast } from './useToast';
import { ViewBoundary } from './ViewBoundary';
import './shell.css';

const readOnlyNotice = '只读：数据库所在文件夹或文件不可写，修改不会保存';

const captions: Partial<Record<ShellView, string>> = { contacts: '人脉', insights: '数据洞察' };

export function MainShell({ session }: { session: Session | null }) {
  const [deviceId] = useState(() => readDeviceId());
  const ownerId = session?.user.id ?? deviceId;
  const localMode = !session;
  const email = session?.user.email ?? '';

  const data = useShellData();
  const { cells, contacts, categories } = data;
  const { toast, showToast } = useToast();
  const shell = useShellSource({ hasSession: !localMode, ownerId, deviceId, cells, showToast });
  const { source, loading, syncing, current } = shell;

  const [view, setView] = useState<ShellView>('graph');
  const [managerOpen, setManagerOpen] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [userMenuOpen, setUserMenuOpen] = useState(false);
  const [signInOpen, setSignInOpen] = useState(false);
  const [syncPanelOpen, setSyncPanelOpen] = useState(false);
  const [newContactOpen, setNewContactOpen] = useState(false);

  useEffect(() => {
    if (session) setSignInOpen(false);
  }, [session]);

  // The open contact belongs to the previous owner: editing it now would write under the new one.
  const shownOwner = useRef(ownerId);
  useEffect(() => {
    if (shownOwner.current === ownerId) return;
    shownOwner.current = ownerId;
    cells.selected.update(() => null);
  }, [ownerId, cells]);

  const openSignIn = useCallback(() => setSignInOpen(true), []);
  const openManager = useCallback(() => setManagerOpen(true), []);
  const closeUserMenu = useCallback(() => setUserMenuOpen(false), []);
  const syncActions = useSyncActions(shell, showToast, openSignIn);
  const { refresh } = shell;
  const refreshWithToast = useCallback(() => void refresh(false), [refresh]);

  const handlers = useMemo(
    () => createChangeHandlers({ ...cells, source: () => current.source, ownerId: () => current.ownerId, showToast }),
    [cells, current, showToast],
  );

  const transfer = useTransfer();
  const transferHandlers = useMemo(
    () => createTransferHandlers({ ...cells, source: () => current.source, ownerId: () => current.ownerId, showToast }),
    [cells, current, showToast],
  );

  // The other views' scripts load once the first data is drawn, so opening one does not wait for them.
  useEffect(() => {
    if (!loading) return whenIdleAfterFrames(() => void preloadViews());
  }, [loading]);

  // Edits look their contact up by id; a list loaded whole gets its index while nobody waits.
  useEffect(() => prepareContactIndex(contacts), [contacts]);

  const catColor = useMemo<CatColor>(() => Object.fromEntries(categories.map((c) => [c.id, c.color])), [categories]);
  const counts = useMemo(() => {
    const byCategory: Record<string, number> = {};
    for (const c of contacts) if (c.category_id) byCategory[c.category_id] = (byCategory[c.category_id] ?? 0) + 1;
    return byCategory;
  }, [contacts]);

  const select = useCallback((contact: Contact) => cells.selected.update(() => ({ ...contact })), [cells]);
  const clearSelection = useCallback(() => cells.selected.update(() => null), [cells]);

  // The due list sits on the insights view; a click on the day's notice brings it into view.
  const [focusDue, setFocusDue] = useState(0);
  const viewShown = useRef(view);
  viewShown.current = view;
  const openDueList = useCallback(() => {
    setView('insights');
    setFocusDue((n) => n + 1);
  }, []);
  const reminders = useDueReminders({
    contacts,
    reminders: data.reminders,
    ready: !loading && Boolean(source),
    onDueList: () => viewShown.current === 'insights' && document.visibilityState === 'visible' && document.hasFocus(),
    openDueList,
  });
  const inHost = Boolean(hostInvoke());
  const reminderMail = useReminderMail(session, syncPanelOpen, showToast);
  const commands = usePaletteCommands(setView, refreshWithToast, openManager, transfer.actions, openDueList);

  useShortcuts({
    paletteOpen,
    togglePalette: () => setPaletteOpen((open) => !open),
    openPalette: () => setPaletteOpen(true),
    openNewContact: () => setNewContactOpen(true),
    refresh: refreshWithToast,
    setView,
    escape: () => (managerOpen ? setManagerOpen(false) : clearSelection()),
  });

  const signOut = useCallback(() => {
    getBackend()
      .signOut()
      .catch((error: unknown) => {
        console.warn('[signOut]', error);
        showToast(errorText(error), 'err');
      });
  }, [showToast]);

  const selected = data.selected;
  const caption = loading ? undefined : captions[view];

  return (
    <div className="shell app-bg">
      <Sidebar
        view={view}
        onView={setView}
        dueCount={reminders.due.length}
        syncing={syncing}
        syncMode={shell.syncMode}
        showSyncSettings={Boolean(source?.supportsLocalSync)}
        localMode={localMode}
        email={email}
        userMenuOpen={userMenuOpen}
        onNewContact={() => setNewContactOpen(true)}
        onSearch={() => setPaletteOpen(true)}
        onRefresh={refreshWithToast}
        onManageCategories={openManager}
        onSyncSettings={() => {
          void shell.refreshPending();
          setSyncPanelOpen(true);
        }}
        onToggleUserMenu={() => setUserMenuOpen((open) => !open)}
        onCloseUserMenu={closeUserMenu}
        onSignIn={openSignIn}
        onSignOut={signOut}
      />

      <main className={selected && !loading ? 'shell-main has-detail' : 'shell-main'}>
        <ViewBoundary resetKey={view}>
          <MainArea
            loading={loading}
            syncing={syncing}
            view={view}
            contacts={contacts}
            categories={categories}
            catColor={catColor}
            handlers={handlers}
            onSelect={select}
            onNewContact={() => setNewContactOpen(true)}
            onRefresh={refreshWithToast}
            openFailure={shell.openFailure}
            onRetryOpen={shell.retryOpen}
            transfer={transfer.actions}
            reminders={{
              due: reminders.due,
              notice: inHost ? reminders.notice : undefined,
              onNotice: inHost ? reminders.setNotice : undefined,
              focusDue,
            }}
          />
        </ViewBoundary>
        {caption ? <div className="shell-caption">{caption}</div> : null}
        {shell.readOnly ? <div className="shell-readonly">{readOnlyNotice}</div> : null}
        {!loading ? (
          <ContactDetailPanel
            contact={selected}
            onClose={clearSelection}
            catColor={catColor}
            categories={categories}
            onAssign={handlers.assignCategory}
            onCreate={handlers.createCategory}
            onLog={handlers.logContact}
            onUpdate={handlers.updateContact}
            reminder={selected ? (data.reminders[selected.id] ?? null) : null}
            onReminder={handlers.setReminder}
          />
        ) : null}
      </main>

      <div className="shell-layer layer-dialogs">
        {managerOpen ? (
          <CategoryManager
            categories={categories}
            counts={counts}
            onClose={() => setManagerOpen(false)}
            onUpdate={handlers.updateCategory}
            onDelete={handlers.deleteCategory}
            onCreate={handlers.createCategory}
          />
        ) : null}
        {syncPanelOpen && source?.supportsLocalSync ? (
          <SyncSettingsPanel
            mode={shell.syncMode}
            pending={shell.pending}
            syncing={syncing}
            e2ee={shell.e2ee}
            busy={shell.e2eeBusy}
            lastSyncedAt={shell.lastSyncedAt}
            {...syncActions}
            mail={reminderMail.mail}
            onMail={reminderMail.setMail}
            onClose={() => setSyncPanelOpen(false)}
          />
        ) : null}
        <TransferLayer
          transfer={transfer}
          contacts={contacts}
          categories={categories}
          reminders={data.reminders}
          ownerId={ownerId}
          handlers={transferHandlers}
          showToast={showToast}
        />
        {newContactOpen ? (
          <NewContactForm onClose={() => setNewContactOpen(false)} onCreate={handlers.createContact} />
        ) : null}
      </div>
      {/* The toast stays readable and announced while a modal window makes the rest inert. */}
      <div className="shell-layer layer-toast" data-modal-keep="">
        <Toast toast={toast} />
      </div>
      <div className="shell-layer layer-palette">
        <CommandPalette
          open={paletteOpen}
          onClose={() => setPaletteOpen(false)}
          contacts={contacts}
          due={reminders.due}
          catColor={catColor}
          onSelectContact={select}
          commands={commands}
        />
      </div>
      {signInOpen ? (
        <div className="shell-layer layer-signin">
          <SignInScreen onBack={() => setSignInOpen(false)} />
        </div>
      ) : null}
    </div>
  );
}
