// The Chinese and Korean face rules that the first style sheet leaves out (it has only those of
// the shell's first view): Simplified Chinese frame text and names, and Korean names (the map's
// canvas font names this face for Hangul in every language). Filled at build time.
import '../../assets/faces/rest.css';
