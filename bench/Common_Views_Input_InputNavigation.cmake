dv_add_bench(BM_InputPager SOURCES BM_InputPager.cpp
    LIBS dv::common_views_input_navigation dv::common_views_input_pads dv::common_views_input_streaming
         dv::engine_session dv::engine_audioloop dv::engine_channel dv::ui_test dv::ui_core dv::foundation)
