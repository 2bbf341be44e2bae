// Each face is split by unicode range; a subset loads only when a character of it appears
// in text set in that face. The Japanese, Korean and Traditional Chinese faces are named
// only for frame text in their language (see theme.css), so a language costs nothing
// until it is chosen.
import '@fontsource/inter/400.css';
import '@fontsource/inter/600.css';
import '@fontsource/noto-sans-sc/400.css';
import '@fontsource/noto-sans-sc/500.css';
import '@fontsource/noto-sans-sc/700.css';
import '@fontsource/noto-sans-jp/400.css';
import '@fontsource/noto-sans-jp/700.css';
import '@fontsource/noto-sans-kr/400.css';
import '@fontsource/noto-sans-kr/700.css';
import '@fontsource/noto-sans-tc/400.css';
import '@fontsource/noto-sans-tc/700.css';
// Only its technical-symbols subset: the plain ⏸ of the map toolbar, which no other face has.
import '@fontsource/noto-sans-symbols-2/symbols-400.css';
