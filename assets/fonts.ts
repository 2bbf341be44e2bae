// Each face is split by unicode range; a subset loads only when a character of it appears
// in text set in that face. The Korean face also sets Hangul in names on the map; the Japanese
// and Traditional Chinese ones load with their language (shell/i18n/regionalFaces.ts).
import '@fontsource/inter/400.css';
import '@fontsource/inter/600.css';
import '@fontsource/noto-sans-sc/400.css';
import '@fontsource/noto-sans-sc/500.css';
import '@fontsource/noto-sans-sc/700.css';
import '@fontsource/noto-sans-kr/400.css';
import '@fontsource/noto-sans-kr/700.css';
// Only its technical-symbols subset: the plain ⏸ of the map toolbar, which no other face has.
import '@fontsource/noto-sans-symbols-2/symbols-400.css';
