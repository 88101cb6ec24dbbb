// The global objects with constructors, defined together so that they are built in this order
// (model, shaderPrograms, shaderNames) and destroyed in the reverse one at exit.
#include "model/obj_model.h"
#include "shader/shader_catalogue.h"

OBJModel model;
std::vector<GLuint> shaderPrograms;
std::vector<std::string> shaderNames;
