// Imported first, so this runs before any other module of the first script: the start benchmark
// tells fetching and parsing the script apart from evaluating it by this mark.
performance.mark('tenvra:script-start');
