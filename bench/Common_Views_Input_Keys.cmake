dv_add_bench(BM_KeysTick SOURCES BM_KeysTick.cpp
    LIBS dv::common_views_input_keys dv::engine_session dv::engine_audioloop dv::engine_channel dv::ui_test dv::ui_core
         dv::foundation)
