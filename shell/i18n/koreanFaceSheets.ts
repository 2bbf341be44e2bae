// The Korean face rules that the first style sheet leaves out: Korean frame text beyond the first
// view, and Hangul in names (the map's canvas font names this face in every language). Filled
// at build time.
import '../../assets/faces/korean.css';
