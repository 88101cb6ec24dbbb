// The GLUT input callbacks: mouse buttons, drags and character keys.
#pragma once

// Records a button press or release; prints nothing and posts no redraw.
void mouse(int button, int state, int x, int y);

// A drag with a button held: rotates (left) or zooms (right), then posts a redraw.
void mouseMotion(int x, int y);

// Character keys: ESC quits with exit code 0; the others are described in app/controls.h.
void keyboard(unsigned char key, int x, int y);
