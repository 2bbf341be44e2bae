// Placeholder root until the application shell lands: keeps the start-up screen.
export function App() {
  return (
    <div className="center-screen app-bg">
      <div className="spinner" />
    </div>
  );
}
