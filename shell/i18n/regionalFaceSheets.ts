// The Japanese and Traditional Chinese faces: named only for frame text in their language (see
// theme.css), so their style sheets load when that language is shown, not with the first view.
import '@fontsource/noto-sans-jp/400.css';
import '@fontsource/noto-sans-jp/700.css';
import '@fontsource/noto-sans-tc/400.css';
import '@fontsource/noto-sans-tc/700.css';
