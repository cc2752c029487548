var s: string;
begin
  try
    try
      raise Exception.Create('boom');
    except
      on E: EConvertError do s := 'convert';
      on E: Exception do s := E.Message;
    end;
  finally
    s := s + '!';
  end;
  try StrToInt('x') except s := 'bad' end;
end.
