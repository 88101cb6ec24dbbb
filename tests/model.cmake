# The OBJ parser, the fan triangulation and the memory advice for their large lists.
viewer_test(model_obj_parser SOURCES model/test_obj_parser.cpp LIBS viewer_core)
viewer_test(model_triangulate SOURCES model/test_triangulate.cpp LIBS viewer_core)
viewer_test(model_index_list SOURCES model/test_index_list.cpp LIBS viewer_core)
viewer_test(model_memory_advice SOURCES model/test_memory_advice.cpp LIBS viewer_core)
