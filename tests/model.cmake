# The OBJ parser and the fan triangulation.
viewer_test(model_obj_parser SOURCES model/test_obj_parser.cpp LIBS viewer_core)
viewer_test(model_triangulate SOURCES model/test_triangulate.cpp LIBS viewer_core)
viewer_test(model_face SOURCES model/test_face.cpp LIBS viewer_core)
