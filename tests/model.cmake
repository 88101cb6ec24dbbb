# The OBJ parser, the fan triangulation and the memory advice for their large lists.
viewer_test(model_obj_parser SOURCES model/test_obj_parser.cpp LIBS viewer_core)
viewer_test(model_triangulate SOURCES model/test_triangulate.cpp LIBS viewer_core)
viewer_test(model_face SOURCES model/test_face.cpp LIBS viewer_core)
viewer_test(model_fresh_memory SOURCES model/test_fresh_memory.cpp LIBS viewer_core)
