dv_add_bench(BM_UserLibrarySave SOURCES BM_UserLibrarySave.cpp
    LIBS dv::common_views_userlibrarysave dv::common_views_dialogs dv::engine_session dv::engine_sequencer
         dv::engine_audioloop dv::engine_channel dv::audioio dv::coredata dv::common_consts dv::data dv::foundation)
