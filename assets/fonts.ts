// Each face is split by unicode range; a subset loads only when a character of it appears
// in text set in that face. The first style sheet holds the Latin face, the symbols subset and
// the Chinese and Korean rules of the shell's first view; the rest of those faces load with
// their own sheet once the shell is up, the Japanese and Traditional Chinese ones with their
// language (shell/i18n/regionalFaces.ts).
import '@fontsource/inter/400.css';
import '@fontsource/inter/600.css';
// Only its technical-symbols subset: the plain ⏸ of the map toolbar, which no other face has.
import '@fontsource/noto-sans-symbols-2/symbols-400.css';
import './faces/firstView.css';
