// Shows SDL's error box with the caption and the text given, as the programs
// show theirs (with no parent window), and exits with 0 once it is closed,
// 1 when SDL showed none: the picture a test holds a program's box against.
//
//   sdl_box CAPTION TEXT
#include <SDL.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, argv[1], argv[2], nullptr) == 0 ? 0 : 1;
}
