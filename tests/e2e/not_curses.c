/* A library by the curses library's name that holds none of curses: what
   the editor finds where an install put the wrong file in its place. */
int kest_not_curses = 1;
