// Which auth-state notifications change the session the shell works under. A password reset
// signs the user in only to change the password: that session (and its "USER_UPDATED" or token
// renewals) belongs to the sign-in screen, never to the shell, which would otherwise claim this
// device's local rows for the account and sync them. The reset ends with a sign-out.
export function sessionFollower(): (event: string) => boolean {
  let recovering = false;
  return (event) => {
    if (event === 'PASSWORD_RECOVERY') {
      recovering = true;
      return false;
    }
    if (!recovering) return true;
    if (event === 'SIGNED_OUT' || event === 'SIGNED_IN') {
      recovering = false;
      return true;
    }
    return false;
  };
}
