// Frame drawing: the GLUT display and reshape callbacks.
#pragma once

// Clears, makes shaderPrograms[currentShader] current, sends it the ten uniforms ("model",
// "view", "projection", "lightPos", "viewPos", "lightColor", "objectColor", "height",
// "sunElevation", "sunIntensity", looked up by name every frame), sets filled or line
// polygons from showWireframe, draws the model and swaps the buffers.
void display();

// Sets the viewport to the whole window and keeps its aspect ratio for the projection, so a
// resized window shows the model unstretched. A height of 0 keeps the previous ratio.
void reshape(int width, int height);
