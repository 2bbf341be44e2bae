// Shown instead of the form when this build or installation names no sync server.

export const noServerText = '未配置云端服务，暂时无法登录。';
export const ownServerHint =
  '自建同步服务器：在配置目录的 backend.json 中写入 url 和 key，或在启动前设置 TENVRA_BACKEND_URL 与 TENVRA_BACKEND_KEY，然后重新打开应用。';

export function NoServerNotice() {
  return (
    <div className="signin-noserver" role="status">
      <p className="signin-noserver-title">{noServerText}</p>
      <p className="signin-noserver-hint">{ownServerHint}</p>
    </div>
  );
}
