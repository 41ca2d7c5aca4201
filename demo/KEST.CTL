New
New
