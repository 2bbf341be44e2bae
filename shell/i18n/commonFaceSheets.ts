// The Simplified Chinese face rules that the first style sheet leaves out (it has only those of
// the shell's first view): frame text beyond the first view, and names. Filled at build time.
import '../../assets/faces/chinese.css';
