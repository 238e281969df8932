dv_add_bench(BM_PadDrawing SOURCES BM_PadDrawing.cpp LIBS dv::common_views_input_pads dv::ui_core)
dv_add_bench(BM_PadsPage SOURCES BM_PadsPage.cpp
    LIBS dv::common_views_input_pads dv::engine_session dv::engine_sequencer dv::engine_audioloop dv::engine_channel
         dv::ui_test dv::ui_core dv::foundation)
