dv_add_bench(BM_PadDrawing SOURCES BM_PadDrawing.cpp LIBS dv::common_views_input_pads dv::ui_core)
