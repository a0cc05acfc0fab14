// The application's code library; its areas add their sources beside this one.
