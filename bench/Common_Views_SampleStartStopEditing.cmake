dv_add_bench(BM_SampleStartStopEditing SOURCES BM_SampleStartStopEditing.cpp
    LIBS dv::common_views_samplestartstopediting dv::common_views_dialogs dv::engine_session dv::engine_channel
         dv::engine_audioloop dv::common_consts dv::media dv::audio dv::ui_test dv::ui_core dv::foundation)
