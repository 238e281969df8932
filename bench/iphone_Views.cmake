dv_add_bench(BM_PhoneRoot SOURCES BM_PhoneRoot.cpp
    LIBS dv::iphone_views dv::engine_session dv::ui_test dv::ui_core dv::foundation)
